# Helpers for the Qt layer. Each UI folder is its own static library, linked one way:
#   resources <- ui <- dialogs <- views <- shell
# and the way is kept by what a library can see. A UI library is compiled without the source
# root on its path: it reaches the core through the core's include root, and a UI folder through
# the root of the library that holds it, which comes only with linking that library. So a view
# that includes "shell/..." or a dialog that includes "views/..." does not compile.
# Every tests/<ui folder>/*_test.cpp becomes a Qt Test executable run offscreen, with a settings
# folder of its own so no test writes the user's settings file.

# A library of the *.cpp/*.h of the calling folder, seeing that folder (and the others given in
# FOLDERS, which it holds too) and what it links: LINKS are its PUBLIC link libraries.
function(quorla_ui_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;LINKS")
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  quorla_include_root(root ${name} ${folder} ${arg_FOLDERS})
  add_library(${name} STATIC)
  set_property(TARGET ${name} PROPERTY INCLUDE_DIRECTORIES "")
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC Qt6::Widgets ${arg_LINKS})
  quorla_ui_sources(${name})
endfunction()

# Adds the *.cpp/*.h of the calling folder (the entry point excepted) to the UI library target.
function(quorla_ui_sources target)
  if(NOT TARGET ${target})
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    target_sources(${target} PRIVATE ${sources})
  endif()
endfunction()

# The views are laid out in device pixels and the tests check them there: a user's scaling,
# font resolution, style or platform theme in the calling environment must not reach them.
set(QUORLA_TEST_DISPLAY_ENVIRONMENT
  "QT_SCALE_FACTOR=unset:;QT_SCREEN_SCALE_FACTORS=unset:;QT_ENABLE_HIGHDPI_SCALING=unset:;QT_FONT_DPI=unset:;QT_USE_PHYSICAL_DPI=unset:;QT_SCALE_FACTOR_ROUNDING_POLICY=unset:;QT_STYLE_OVERRIDE=unset:;QT_QPA_PLATFORMTHEME=unset:")

function(quorla_ui_tests label)
  if(NOT TARGET quorla_shell)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(test ${tests})
    get_filename_component(name ${test} NAME_WE)
    add_executable(${name} ${test})
    target_link_libraries(${name} PRIVATE quorla_shell Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "ui;${label}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUORLA_SOURCE_DIR=${CMAKE_SOURCE_DIR};XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${name}"
      ENVIRONMENT_MODIFICATION "${QUORLA_TEST_DISPLAY_ENVIRONMENT}")
  endforeach()
endfunction()
