// The kit's print layouts (kit_layouts.cpp, which describes the sources): a
// layout source turned into the sorted 36-byte records of a print-layout
// file, a company's file made from the defaults and its own, and the file
// written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <toml++/toml.h>

// The records of every layout of `src`, sorted by their first six bytes
// {program, layout, section, row, kind, column}. False with `why` when the
// source is wrong.
bool kit_layout_records(const toml::table& src, std::vector<std::array<std::uint8_t, 36>>& out,
                        std::string& why);

// A company's layout file: the module's default layouts, each replaced by the
// company's own layout of the same program and number, and the company's
// other layouts; sorted.
std::vector<std::array<std::uint8_t, 36>> kit_company_layouts(
    const std::vector<std::array<std::uint8_t, 36>>& defaults,
    const std::vector<std::array<std::uint8_t, 36>>& own);

// Writes a print-layout file (record 0 the header, then the records) through
// the record layer. 0 or a library code.
int kit_write_layout_file(const std::string& path,
                          const std::vector<std::array<std::uint8_t, 36>>& recs);
