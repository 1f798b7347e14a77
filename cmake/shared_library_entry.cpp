// The renderer library's code lives in static targets that tests also link; this file only gives the
// shared library a translation unit of its own.
