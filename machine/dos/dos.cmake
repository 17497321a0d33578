# The dos build: KORVANE.COM and TILMORSK.COM for MS-DOS on a 386, by the
# system g++ with -m16, no library at all, and a linker script of our own.
# Included from the top CMakeLists.txt when TARGET is "dos".

set(dos_dir ${CMAKE_SOURCE_DIR}/machine/dos)
set(dos_script ${dos_dir}/com.ld)

set(dos_portable_sources
  core/config.cpp core/grid.cpp core/list.cpp core/mark.cpp core/run.cpp
  core/pointer.cpp core/scan.cpp core/state.cpp
  machine/console.cpp machine/mouse.cpp machine/number.cpp machine/text.cpp
  machine/textfile.cpp machine/video.cpp)
set(dos_machine_sources
  machine/dos/start.cpp machine/dos/intcall.cpp machine/dos/files.cpp
  machine/dos/run.cpp machine/dos/clock.cpp machine/dos/libc.cpp)
set(dos_launcher_sources korvane/startup.cpp korvane/loop.cpp korvane/runseq.cpp)
set(dos_korvane_sources korvane/korvane.cpp korvane/screenfont.cpp)
set(dos_tilmorsk_sources tilmorsk/tilmorsk.cpp)

# Each function and object in a section of its own, so the linker keeps
# only what is reached from the start-up code.
set(dos_compile_flags ${KORVANE_DOS_FLAGS} -ffunction-sections -fdata-sections)
set(dos_link_flags -m16 -nostdlib -no-pie -static -Wl,--build-id=none
  -Wl,--gc-sections -Wl,--no-warn-rwx-segments -Wl,-T,${dos_script})

# The portable code and the machine under it, shared by every program.
add_library(dosbase OBJECT ${dos_portable_sources} ${dos_machine_sources})
target_include_directories(dosbase PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(dosbase PUBLIC ${dos_compile_flags})

# A .COM is the linked ELF image copied out as bare bytes from 100h on.
function(dosprogram name)
  add_executable(${name} ${ARGN} $<TARGET_OBJECTS:dosbase>)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${dos_compile_flags})
  target_link_options(${name} PRIVATE ${dos_link_flags})
  set_target_properties(${name} PROPERTIES SUFFIX .elf LINK_DEPENDS ${dos_script})
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${name}> ${CMAKE_BINARY_DIR}/${name}.COM
    COMMENT "${name}.COM")
endfunction()

dosprogram(KORVANE ${dos_launcher_sources} ${dos_korvane_sources})
dosprogram(TILMORSK ${dos_launcher_sources} ${dos_tilmorsk_sources})

# The driver of the DOS tests, and the tests themselves when DOSBox is there.
dosprogram(TESTRUN tests/dos/testrun.cpp)
enable_testing()
dosprogram(DIVISION tests/dos/division.cpp)
set_target_properties(DIVISION PROPERTIES EXCLUDE_FROM_ALL ON)
add_test(NAME dos_division_fails_the_link
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target DIVISION)
set_tests_properties(dos_division_fails_the_link PROPERTIES
  PASS_REGULAR_EXPRESSION "undefined reference to `__udivdi3'")
find_program(DOSBOX dosbox)
if(DOSBOX)
  add_test(NAME dos_dosbox_test COMMAND python3 -m unittest -v dosbox_test
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/dos)
  set_tests_properties(dos_dosbox_test PROPERTIES TIMEOUT 900
    ENVIRONMENT "KORVANE_DOS_BUILD=${CMAKE_BINARY_DIR}")
endif()

# The unit tests built for DOS, run by the test above.
dosprogram(UNITTEST tests/dos/unit.cpp tests/dos/unit_core.cpp tests/dos/unit_machine.cpp)
