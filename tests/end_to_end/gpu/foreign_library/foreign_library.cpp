// A shared library that loads as any other and holds none of the renderer's tables: what the program
// meets when the renderer library's name leads to some other program's library.
extern "C" int foreign_library_value() { return 7; }
