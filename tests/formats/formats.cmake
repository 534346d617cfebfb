vexara_add_test(test_formats PREFIX formats
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/UtfTableTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CrilaylaDecoderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CpkAnalyzerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CpkGtocTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HcaTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HcaDecoderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HcaMxTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WaveBankTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundSettingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CueSheetTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BankLibraryTest.cpp
  LIBS formats datakit)
