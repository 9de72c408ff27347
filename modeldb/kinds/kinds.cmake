# Sources and tests of the kinds, included by modeldb/CMakeLists.txt.
set(MODELDB_KIND_SOURCES
  kinds/kind_table.cpp
  kinds/kind_common.cpp
  kinds/kind_scene.cpp
  kinds/kind_anim.cpp
  kinds/kind_script.cpp
  kinds/kind_sound.cpp
)
# Surface and space kinds: meshes, textures, materials, volumes, grids.
list(APPEND MODELDB_KIND_SOURCES
  kinds/kind2_common.cpp
  kinds/kind_mesh.cpp
  kinds/kind_volume.cpp
  kinds/kind_grid.cpp
  kinds/kind_texture.cpp
)
# The script kind converts its text with the message-script compiler.
set(MODELDB_KIND_DEPS drovak_core_messages_scripts)
set(MODELDB_KIND_TESTS
  kinds/tests/kindtest.cpp
  kinds/tests/roundtrip_test.cpp
  kinds/tests/oldchunks_test.cpp
  kinds/tests/copy_test.cpp
  kinds/tests/names_test.cpp
  kinds/tests/damage_test.cpp
  kinds/tests/script_test.cpp
)
# Surface kinds: global textures embed a picture.
list(APPEND MODELDB_KIND_DEPS drovak_modeldb_pictures)
list(APPEND MODELDB_KIND_TESTS
  kinds/tests/mesh_test.cpp
  kinds/tests/volume_test.cpp
  kinds/tests/texture_test.cpp
)
