# Record readers, error readers and procedure response readers on arbitrary JSON.
quarnel_add_fuzzer(fuzz_record_readers ${CMAKE_CURRENT_LIST_DIR}/fuzz_record_readers.cpp quarnel_protocol quarnel_records quarnel_errors)
