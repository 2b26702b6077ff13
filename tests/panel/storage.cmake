pelorin_test(NAME test_storage_models LABELS storage panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/storage_models_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_eject_flow LABELS storage panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eject_flow_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_storage_view LABELS storage panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/storage_view_test.cpp LIBS pelorin_app)
