# Sources and tests of the kinds, included by modeldb/CMakeLists.txt.
set(MODELDB_KIND_SOURCES
  kinds/kind_table.cpp
)
set(MODELDB_KIND_TESTS
)
