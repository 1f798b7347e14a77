// The library that search_needing needs.
__declspec(dllexport) int search_needed_value(void) { return 41; }
