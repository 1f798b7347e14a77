sablon_fuzz_target(dsp_restore LIBS sablon_dsp)
