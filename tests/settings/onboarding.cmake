# The onboarding window: its state, the card table and the view.
pelorin_test(NAME test_onboarding_state LABELS onboarding settings needs-root
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/onboarding_state_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_onboarding_cards LABELS onboarding settings needs-root
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/onboarding_cards_test.cpp LIBS pelorin_app)
pelorin_test(NAME test_onboarding_window LABELS onboarding settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/onboarding_window_test.cpp LIBS pelorin_app Qt6::Test)
pelorin_test(NAME test_onboarding_view LABELS onboarding settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/onboarding_view_test.cpp LIBS pelorin_app)
