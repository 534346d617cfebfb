# The shader-blob writer itself lives in the platform library.
target_link_libraries(datakit PUBLIC platform)
