# The launcher's fonts beside the programs (bin/assets/fonts), under the names the launcher looks for,
# from Debian's font packages that scripts/setup installs: Lato for text, Noto Sans Symbols 2 for
# symbols, and the kana, full-width forms and unified ideographs of IPAex Gothic for Japanese.
if(NOT TARGET sablon_launcher_assets)
  set(fonts ${CMAKE_BINARY_DIR}/bin/assets/fonts)
  set(lato /usr/share/fonts/truetype/lato/Lato-Regular.ttf)
  set(symbols /usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf)
  set(japanese /usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf)
  foreach(source IN ITEMS ${lato} ${symbols} ${japanese})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "${source} is missing; run scripts/setup.")
    endif()
  endforeach()
  add_custom_command(OUTPUT ${fonts}/LatoLatin-Regular.ttf
    COMMAND ${CMAKE_COMMAND} -E make_directory ${fonts}
    COMMAND ${CMAKE_COMMAND} -E copy ${lato} ${fonts}/LatoLatin-Regular.ttf
    DEPENDS ${lato} VERBATIM)
  add_custom_command(OUTPUT ${fonts}/NotoSansSymbols2-Regular.ttf
    COMMAND ${CMAKE_COMMAND} -E make_directory ${fonts}
    COMMAND ${CMAKE_COMMAND} -E copy ${symbols} ${fonts}/NotoSansSymbols2-Regular.ttf
    DEPENDS ${symbols} VERBATIM)
  add_custom_command(OUTPUT ${fonts}/NotoSansJP-Subset.ttf
    COMMAND ${CMAKE_COMMAND} -E make_directory ${fonts}
    COMMAND /usr/bin/python3 -m fontTools.subset ${japanese} --output-file=${fonts}/NotoSansJP-Subset.ttf
            --unicodes=U+0020-007E,U+3000-30FF,U+31F0-31FF,U+FF00-FFEF,U+4E00-9FAF --layout-features=*
    DEPENDS ${japanese} VERBATIM)
  add_custom_target(sablon_launcher_assets ALL DEPENDS ${fonts}/LatoLatin-Regular.ttf
    ${fonts}/NotoSansSymbols2-Regular.ttf ${fonts}/NotoSansJP-Subset.ttf)
endif()

# The launcher's optional pictures beside the programs too (bin/assets/img), drawn by scripts/launcher-images:
# plain artwork of our own for the box art, the controller, the title's mark, the memory card, the verdict
# signs and the cartridges. Whatever needs the fonts gets the pictures with them.
if(NOT TARGET sablon_launcher_images)
  set(images ${CMAKE_BINARY_DIR}/bin/assets/img)
  set(image_names boxart.tga pad.tga brand_mark.tga memcard.tga verdict_ok.tga verdict_warn.tga verdict_bad.tga
    verdict_none.tga cart_empty.tga cart_red.tga cart_blue.tga cart_yellow.tga cart_green.tga)
  list(TRANSFORM image_names PREPEND ${images}/ OUTPUT_VARIABLE image_files)
  add_custom_command(OUTPUT ${image_files}
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/scripts/launcher-images ${images}
    DEPENDS ${PROJECT_SOURCE_DIR}/scripts/launcher-images VERBATIM)
  add_custom_target(sablon_launcher_images ALL DEPENDS ${image_files})
  add_dependencies(sablon_launcher_assets sablon_launcher_images)
endif()
