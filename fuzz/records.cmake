# Record readers, error readers and procedure response readers on any JSON the
# envelope reader lets through.
quarnel_add_fuzzer(fuzz_record_readers "${CMAKE_CURRENT_LIST_DIR}/fuzz_record_readers.cpp;${CMAKE_CURRENT_LIST_DIR}/quiet_log.cpp" quarnel_protocol)
