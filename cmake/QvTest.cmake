# qv_add_test(NAME name SOURCES ... LIBS ... LABELS unit|gui|x11|sound|peer [TIMEOUT s])
# One test program per call, run by CTest with its labels and the environment
# each label needs (offscreen Qt for gui, a private registry for all).
function(qv_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${QV_TEST_BIN_DIR}
    BUILD_WITH_INSTALL_RPATH OFF
    BUILD_RPATH "${QV_BIN_DIR}"
    INSTALL_RPATH "${QV_BIN_DIR}")
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  set(command $<TARGET_FILE:${T_NAME}>)
  if("sound" IN_LIST T_LABELS)
    # Each sound test on a sound server of its own: nothing another test plays reaches its sink.
    set(command ${CMAKE_SOURCE_DIR}/testsupport/private_sound.sh ${command})
  endif()
  if("x11" IN_LIST T_LABELS)
    # Each X test on a server of its own: no other test's input reaches it.
    set(command ${CMAKE_SOURCE_DIR}/testsupport/private_display.sh ${command})
  endif()
  add_test(NAME ${T_NAME} COMMAND ${command} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env "QV_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "QV_BIN_DIR=${QV_BIN_DIR}" ${T_ENV})
  if("gui" IN_LIST T_LABELS)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if("x11" IN_LIST T_LABELS)
    list(APPEND env "QT_QPA_PLATFORM=xcb")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${env}")
endfunction()

# qv_uses_test_language(target): the test loads the test language the language
# folder's generator writes (langtest::LoadTestLanguage).
function(qv_uses_test_language target)
  target_compile_definitions(${target} PRIVATE "QV_PSEUDO_LANGUAGE=\"${CMAKE_BINARY_DIR}/language-test/Pseudo.txt\"")
  add_dependencies(${target} qv_language)
endfunction()

# qv_uses_shipped_languages(target): the test runs from a folder of its own
# beside a copy of the shipped Language folder, so the language service and
# the language list find the real languages there.
function(qv_uses_shipped_languages target)
  set(dir ${QV_TEST_BIN_DIR}/${target}.d)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
  add_custom_target(${target}_languages
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${QV_BIN_DIR}/Language ${dir}/Language
    COMMENT "Languages beside ${target}")
  add_dependencies(${target}_languages qv_language)
  add_dependencies(${target} ${target}_languages)
endfunction()
