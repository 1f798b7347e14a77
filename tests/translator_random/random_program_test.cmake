# Added to every random program's seed: a tree configured with another offset writes other programs and
# runs them through the same tests, a search beyond the suite's own.
set(SABLON_RANDOM_SEED_OFFSET 0 CACHE STRING "Added to the seed of every random-sequence test program")

# sablon_random_program_test(TARGET SEED [WRITER_ARGUMENT...]): a random-sequence program written with the
# seed and the writer's arguments and translated at build time, and the folder's test program TARGET,
# which finds its image at SABLON_RANDOM_DOL and its pages in its own registry.
function(sablon_random_program_test target seed)
  math(EXPR seed "${seed} + ${SABLON_RANDOM_SEED_OFFSET}")
  find_program(SABLON_PPC_AS powerpc-linux-gnu-as REQUIRED)
  find_program(SABLON_PPC_LD powerpc-linux-gnu-ld REQUIRED)
  # (A folder may write more than one program: each after the first in a folder named for its test.)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/random)
  get_directory_property(written SABLON_RANDOM_PROGRAM_WRITTEN)
  if(written)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/random_${target})
  endif()
  set_directory_properties(PROPERTIES SABLON_RANDOM_PROGRAM_WRITTEN ON)
  sablon_page_parts(parts ${work}/pages)
  add_custom_command(OUTPUT ${work}/program.dol ${parts}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${work}
    COMMAND random_program_writer ${seed} ${work}/program.s ${work}/program.ld ${ARGN}
    COMMAND ${SABLON_PPC_AS} -many -o ${work}/program.o ${work}/program.s
    COMMAND ${SABLON_PPC_LD} -static --no-warn-rwx-segments -T ${work}/program.ld -o ${work}/program.elf ${work}/program.o
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/guest/elf_to_dol.py ${work}/program.elf ${work}/program.dol
    COMMAND sablon-translate ${work}/program.dol ${work}/pages --parts ${SABLON_PAGE_PARTS}
    DEPENDS random_program_writer sablon-translate ${PROJECT_SOURCE_DIR}/guest/elf_to_dol.py
    COMMENT "Writing and translating a random-sequence program for ${target}")
  sablon_test(${target} LIBS sablon_translator)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/random_program.cpp)
  # The code that runs the programs lives beside this file, in the folder of the first such test.
  if(NOT CMAKE_CURRENT_SOURCE_DIR STREQUAL CMAKE_CURRENT_FUNCTION_LIST_DIR)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/random_run.cpp)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  endif()
  sablon_generated_pages(${target} ${work}/pages)
  target_compile_definitions(${target} PRIVATE SABLON_RANDOM_DOL="${work}/program.dol")
endfunction()
