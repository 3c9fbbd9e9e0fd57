# kx_library(NAME [ONLY PREFIX] [EXCEPT PREFIX] [DEPS ...]): a static library of
# every .cpp in the current folder except *_test.cpp and *_fuzz.cpp, with the
# repository root on the include path, so code includes "lib/rec.h",
# "platform/os_file.h". ONLY keeps the files whose names begin with PREFIX,
# EXCEPT drops them: a module folder builds its module-wide routines
# (oe_*.cpp) and its programs (every other file) as two libraries.
function(kx_library name)
  cmake_parse_arguments(ARG "" "ONLY;EXCEPT" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_(test|fuzz)\\.cpp$")
  if(ARG_ONLY)
    list(FILTER srcs INCLUDE REGEX "/${ARG_ONLY}[^/]*$")
  endif()
  if(ARG_EXCEPT)
    list(FILTER srcs EXCLUDE REGEX "/${ARG_EXCEPT}[^/]*$")
  endif()
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# kx_tests(NAME [DEPS ...]): one GoogleTest executable of every *_test.cpp in
# the current folder, registered with ctest test by test. Tests run with the
# build folder's overlay and tool executables reachable through KX_BIN_DIR.
function(kx_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    KX_BIN_DIR="${PROJECT_BINARY_DIR}/bin" KX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KX_BIN_DIR=${PROJECT_BINARY_DIR}/bin")
endfunction()

# Every executable that the system names (overlays, launcher, tools) lands in
# one folder, as they would be installed side by side.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
