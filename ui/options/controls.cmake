# ui/options/: the controllers and key-binding pages, tabs of the options
# screen and of the two-player screen (included by ui/options/CMakeLists.txt).
drovak_module(ui_opt_control
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gmr_opt_control.cpp ${CMAKE_CURRENT_LIST_DIR}/gmr_opt_control_keys.cpp
  DEPS drovak_ui_frame
)
