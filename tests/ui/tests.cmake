# The text screen's expected dumps.
target_compile_definitions(test_ui PRIVATE TREL_UI_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/ui/fixtures")
