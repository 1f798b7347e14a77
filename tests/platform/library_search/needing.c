// A library that needs another, which the loader must find where it looks for a library's needs.
__declspec(dllimport) int search_needed_value(void);

__declspec(dllexport) int search_needing_value(void) { return search_needed_value() + 1; }
