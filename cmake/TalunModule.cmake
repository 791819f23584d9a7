# Helpers shared by every module.
#
# A module's exports are kept beside the code that implements them:
# every concept "foo.cpp" that exports functions has a "foo.def" fragment
# holding one export name per line.  talun_module() joins the fragments
# into the module's .def file, and joins the .rc fragments into one
# resource script, so that each concept owns its own files.

function(talun_join_def out_file library)
  set(text "LIBRARY ${library}\nEXPORTS\n")
  foreach(frag IN LISTS ARGN)
    file(READ ${frag} body)
    string(APPEND text "; ${frag}\n${body}\n")
  endforeach()
  file(WRITE ${out_file}.tmp "${text}")
  file(COPY_FILE ${out_file}.tmp ${out_file} ONLY_IF_DIFFERENT)
endfunction()

function(talun_join_rc out_file)
  set(text "// Generated: joins the resource fragments of the module.\n")
  foreach(frag IN LISTS ARGN)
    string(APPEND text "#include \"${frag}\"\n")
  endforeach()
  file(WRITE ${out_file}.tmp "${text}")
  file(COPY_FILE ${out_file}.tmp ${out_file} ONLY_IF_DIFFERENT)
endfunction()

# talun_module(NAME <dll name> DIRS <source folders...> LIBS <link libs...>)
function(talun_module)
  cmake_parse_arguments(M "" "NAME" "DIRS;LIBS" ${ARGN})
  set(srcs "")
  set(defs "")
  set(rcs "")
  foreach(d IN LISTS M_DIRS)
    file(GLOB s CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.c)
    file(GLOB f CONFIGURE_DEPENDS ${d}/*.def)
    file(GLOB r CONFIGURE_DEPENDS ${d}/*.rc)
    list(APPEND srcs ${s})
    list(APPEND defs ${f})
    list(APPEND rcs ${r})
  endforeach()
  list(SORT srcs)
  list(SORT defs)
  list(SORT rcs)
  set(def_file ${CMAKE_CURRENT_BINARY_DIR}/${M_NAME}.def)
  set(rc_file ${CMAKE_CURRENT_BINARY_DIR}/${M_NAME}_all.rc)
  # Editing a fragment joins the files again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${defs} ${rcs})
  talun_join_def(${def_file} ${M_NAME}.dll ${defs})
  talun_join_rc(${rc_file} ${rcs})
  add_library(${M_NAME} SHARED ${srcs} ${def_file} ${rc_file})
  set_target_properties(${M_NAME} PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
  target_include_directories(${M_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/include ${M_DIRS})
  target_include_directories(${M_NAME} INTERFACE ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${M_NAME} PRIVATE ${M_LIBS} ${TALUN_STATIC_LINK})
  set_property(TARGET ${M_NAME} APPEND PROPERTY LINK_DEPENDS ${def_file})
  foreach(d IN LISTS M_DIRS)
    set_property(SOURCE ${rc_file} APPEND PROPERTY OBJECT_DEPENDS ${rcs})
    target_include_directories(${M_NAME} PRIVATE ${d})
  endforeach()
endfunction()

# talun_test_exe(NAME <exe> LIBS <libs...> DIRS <test source folders>)
# Builds one GoogleTest executable from the folders and registers one
# CTest test per test suite found in the sources, so that CTest runs the
# suites in parallel under Wine.  Python scripts named *_test.py in the
# folders' "interop" sub-folder are registered as tests too; they get the
# test executable and the build folder in the environment.
function(talun_test_exe)
  cmake_parse_arguments(T "" "NAME;PREFIX" "DIRS;LIBS" ${ARGN})
  set(srcs "")
  foreach(d IN LISTS T_DIRS)
    file(GLOB s CONFIGURE_DEPENDS ${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  list(SORT srcs)
  # Every test program names its skipped tests (tests/common/skipreport.cpp).
  add_executable(${T_NAME} ${srcs} ${PROJECT_SOURCE_DIR}/tests/common/skipreport.cpp)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/tests/common)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gtest gtest_main ${TALUN_STATIC_LINK})
  set(suites "")
  foreach(src IN LISTS srcs)
    file(STRINGS ${src} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)[ \t]*\\(")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)[ \t]*\\([ \t]*([A-Za-z0-9_]+).*" "\\2" suite "${line}")
      list(APPEND suites ${suite})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  # Suites named DISABLED_* are the Windows halves of interop scripts:
  # they run only from their script.
  list(FILTER suites EXCLUDE REGEX "^DISABLED_")
  foreach(suite IN LISTS suites)
    add_test(NAME ${T_PREFIX}.${suite}
             COMMAND ${TALUN_ISOLATE} ${WINE_EXECUTABLE} $<TARGET_FILE:${T_NAME}>
                     --gtest_filter=${suite}.*:*/${suite}.*:${suite}/*)
    talun_test_env(${T_PREFIX}.${suite})
    # A suite that is not in the program (a stale build) must not pass.
    set_property(TEST ${T_PREFIX}.${suite} PROPERTY FAIL_REGULAR_EXPRESSION "Running 0 tests")
    # Printed only when tests skipped and none failed: CTest reports the suite skipped.
    set_property(TEST ${T_PREFIX}.${suite} PROPERTY SKIP_REGULAR_EXPRESSION "TALUN-SKIPPED")
  endforeach()
  foreach(d IN LISTS T_DIRS)
    file(GLOB py CONFIGURE_DEPENDS ${d}/interop/*_test.py)
    foreach(script IN LISTS py)
      get_filename_component(stem ${script} NAME_WE)
      add_test(NAME ${T_PREFIX}.interop.${stem}
               COMMAND ${TALUN_ISOLATE} /usr/bin/python3 ${script})
      talun_test_env(${T_PREFIX}.interop.${stem})
      set_property(TEST ${T_PREFIX}.interop.${stem} APPEND PROPERTY ENVIRONMENT "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/interop")
      # talun_interop.finish() exits with 77 when checks were skipped and none failed.
      set_property(TEST ${T_PREFIX}.interop.${stem} PROPERTY SKIP_RETURN_CODE 77)
      set_property(TEST ${T_PREFIX}.interop.${stem} APPEND PROPERTY ENVIRONMENT
        "TALUN_TEST_EXE=$<TARGET_FILE:${T_NAME}>")
    endforeach()
  endforeach()
endfunction()

# Every test runs in a world of its own (tests/isolate.sh): a Wine prefix
# made from the build's prepared one, a home with a sound card of its own
# and a private display, so that tests run side by side.
set(TALUN_ISOLATE ${PROJECT_SOURCE_DIR}/tests/isolate.sh)

function(talun_test_env test)
  set_property(TEST ${test} PROPERTY ENVIRONMENT
    "TALUN_TEST_NAME=${test}"
    "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix"
    "WINEDEBUG=-all"
    "HOME=${CMAKE_BINARY_DIR}/home"
    "WINEPATH=${CMAKE_BINARY_DIR}/bin"
    "TALUN_BUILD_DIR=${CMAKE_BINARY_DIR}"
    "TALUN_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "TALUN_WINE=${WINE_EXECUTABLE}")
  set_property(TEST ${test} PROPERTY TIMEOUT 300)
endfunction()
