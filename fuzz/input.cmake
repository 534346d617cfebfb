# What a person's hands and the command line hand the program: pad scripts,
# the store settings and "+connect_lobby", the text field with its input
# method and clipboard, and the key captures of the key configuration.
vexara_add_fuzz(fuzz_pad_script SOURCES ${CMAKE_CURRENT_LIST_DIR}/input/PadScriptFuzz.cpp LIBS devtools)
vexara_add_fuzz(fuzz_store_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/input/StoreSettingsFuzz.cpp LIBS flow)
vexara_add_fuzz(fuzz_text_input SOURCES ${CMAKE_CURRENT_LIST_DIR}/input/TextInputFuzz.cpp LIBS ui)
vexara_add_fuzz(fuzz_font SOURCES ${CMAKE_CURRENT_LIST_DIR}/input/FontFuzz.cpp LIBS platform)
