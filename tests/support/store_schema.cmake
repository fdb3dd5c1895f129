# The store layout of the tests, the fuzzers and the benchmarks' generator:
# its SQL, kept in .sql files that the demo and the fuzz seed script also
# run, made into support/store_schema.h for C++. Link msgbridge_store_schema
# to include it. Included by every folder that needs it, made once.
include_guard(GLOBAL)

set(msgbridge_schema_sql
  ${CMAKE_CURRENT_LIST_DIR}/store_layout.sql
  ${CMAKE_CURRENT_LIST_DIR}/join_date_trigger.sql
  ${CMAKE_CURRENT_LIST_DIR}/from_me_index.sql)
# A change to the SQL makes CMake run again and write the header anew.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${msgbridge_schema_sql})
file(READ ${CMAKE_CURRENT_LIST_DIR}/store_layout.sql MSGBRIDGE_STORE_LAYOUT)
file(READ ${CMAKE_CURRENT_LIST_DIR}/join_date_trigger.sql MSGBRIDGE_JOIN_DATE_TRIGGER)
file(READ ${CMAKE_CURRENT_LIST_DIR}/from_me_index.sql MSGBRIDGE_FROM_ME_INDEX)
configure_file(${CMAKE_CURRENT_LIST_DIR}/store_schema.h.in
  ${PROJECT_BINARY_DIR}/generated/support/store_schema.h @ONLY)

add_library(msgbridge_store_schema INTERFACE)
target_include_directories(msgbridge_store_schema INTERFACE ${PROJECT_BINARY_DIR}/generated)
