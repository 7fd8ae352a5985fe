# Record readers, error readers and procedure response readers on arbitrary JSON.
# The procedure bodies are compiled in directly, without the channels.
quarnel_add_fuzzer(fuzz_record_readers ${CMAKE_CURRENT_LIST_DIR}/fuzz_record_readers.cpp quarnel_records quarnel_errors)
target_sources(fuzz_record_readers PRIVATE ${CMAKE_SOURCE_DIR}/src/protocol/rpc_procedures.cpp ${CMAKE_SOURCE_DIR}/src/protocol/rpc_common.cpp)
