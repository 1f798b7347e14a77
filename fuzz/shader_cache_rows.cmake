sablon_fuzz_target(shader_cache_rows LIBS morvik_orlith SQLite::SQLite3)
