vexara_add_fuzz(fuzz_effect_description SOURCES ${CMAKE_CURRENT_LIST_DIR}/EffectDescriptionFuzz.cpp LIBS graphics)
