# Guest programs of our own: C or assembly built with Debian's PowerPC cross compiler into a DOL.
#   sablon_guest_program(NAME SOURCES file.c ... [FLAGS ...])
# gives ${SABLON_GUEST_DIR}/NAME.dol, NAME.elf and NAME.sym (one "ADDRESS NAME" line per symbol) and a
# target guest_NAME that builds them.
find_program(SABLON_GUEST_CC powerpc-linux-gnu-gcc REQUIRED)
find_program(SABLON_GUEST_NM powerpc-linux-gnu-nm REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(SABLON_GUEST_DIR ${CMAKE_BINARY_DIR}/guest)
set(SABLON_GUEST_KIT ${PROJECT_SOURCE_DIR}/guest)
set(SABLON_GUEST_FLAGS -mcpu=750 -mbig-endian -mhard-float -fno-pic -msdata=none -mno-sdata -ffreestanding -fno-builtin
    -fno-tree-loop-distribute-patterns -fno-asynchronous-unwind-tables -fno-stack-protector -nostdlib -O2 -Wa,-mbroadway
    -no-pie -Wl,--build-id=none -Wl,--no-warn-rwx-segments -I${SABLON_GUEST_KIT})

function(sablon_guest_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;FLAGS" ${ARGN})
  set(elf ${SABLON_GUEST_DIR}/${name}.elf)
  set(dol ${SABLON_GUEST_DIR}/${name}.dol)
  set(sym ${SABLON_GUEST_DIR}/${name}.sym)
  set(sources ${SABLON_GUEST_KIT}/crt0.S ${SABLON_GUEST_KIT}/libc.c)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(absolute ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${absolute})
  endforeach()
  add_custom_command(OUTPUT ${elf} ${dol} ${sym}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SABLON_GUEST_DIR}
    COMMAND ${SABLON_GUEST_CC} ${SABLON_GUEST_FLAGS} ${ARG_FLAGS} -T ${SABLON_GUEST_KIT}/dol.ld -o ${elf} ${sources} -lgcc
    COMMAND ${Python3_EXECUTABLE} ${SABLON_GUEST_KIT}/elf_to_dol.py ${elf} ${dol}
    COMMAND sh -c "${SABLON_GUEST_NM} ${elf} | awk '{ print $1, $3 }' > ${sym}"
    DEPENDS ${sources} ${SABLON_GUEST_KIT}/dol.ld ${SABLON_GUEST_KIT}/elf_to_dol.py ${SABLON_GUEST_KIT}/guest.h
            ${SABLON_GUEST_KIT}/ios.h ${SABLON_GUEST_KIT}/gx_fifo.h
    COMMENT "Building guest program ${name}.dol"
    VERBATIM)
  add_custom_target(guest_${name} ALL DEPENDS ${dol})
endfunction()
