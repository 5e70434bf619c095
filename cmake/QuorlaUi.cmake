# Helpers for the Qt layer: every UI folder adds its *.cpp/*.h to the one quorla_ui library,
# and every tests/<ui folder>/*_test.cpp becomes a Qt Test executable run offscreen, with a
# settings folder of its own so no test writes the user's settings file.
function(quorla_ui_sources)
  if(NOT TARGET quorla_ui)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    target_sources(quorla_ui PRIVATE ${sources})
  endif()
endfunction()

function(quorla_ui_tests label)
  if(NOT TARGET quorla_ui)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(test ${tests})
    get_filename_component(name ${test} NAME_WE)
    add_executable(${name} ${test})
    target_link_libraries(${name} PRIVATE quorla_ui Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "ui;${label}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUORLA_SOURCE_DIR=${CMAKE_SOURCE_DIR};XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${name}")
  endforeach()
endfunction()
