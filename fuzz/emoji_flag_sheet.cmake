sablon_fuzz_target(emoji_flag_sheet LIBS sablon_launcher_emoji PNG::PNG)
