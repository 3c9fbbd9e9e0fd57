// Placeholder translation unit for a folder whose components are not built yet.
