sablon_fuzz_target(dol_reader LIBS sablon_dol)
