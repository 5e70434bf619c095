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

# The views are laid out in device pixels and the tests check them there: a user's scaling,
# font resolution, style or platform theme in the calling environment must not reach them.
set(QUORLA_TEST_DISPLAY_ENVIRONMENT
  "QT_SCALE_FACTOR=unset:;QT_SCREEN_SCALE_FACTORS=unset:;QT_ENABLE_HIGHDPI_SCALING=unset:;QT_FONT_DPI=unset:;QT_USE_PHYSICAL_DPI=unset:;QT_SCALE_FACTOR_ROUNDING_POLICY=unset:;QT_STYLE_OVERRIDE=unset:;QT_QPA_PLATFORMTHEME=unset:")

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
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUORLA_SOURCE_DIR=${CMAKE_SOURCE_DIR};XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${name}"
      ENVIRONMENT_MODIFICATION "${QUORLA_TEST_DISPLAY_ENVIRONMENT}")
  endforeach()
endfunction()
