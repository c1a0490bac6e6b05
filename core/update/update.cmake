# The update client, the update dialog and the torrent downloader, built into
# NRCoreX64, with their tests.
find_package(OpenSSL REQUIRED)
pkg_check_modules(LIBTORRENT REQUIRED IMPORTED_TARGET libtorrent-rasterbar)
file(GLOB CORE_UPDATE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
target_sources(NRCoreX64 PRIVATE ${CORE_UPDATE_SOURCES})
target_link_libraries(NRCoreX64 PRIVATE qv_ui OpenSSL::Crypto PkgConfig::LIBTORRENT)

if(COMMAND qv_add_test)
  set(UPDATE_TEST_DIR ${CMAKE_SOURCE_DIR}/core/tests)
  qv_add_test(NAME core_update_query_test
    SOURCES ${UPDATE_TEST_DIR}/update_query_test.cpp ${UPDATE_TEST_DIR}/core_fixture.cpp
    LIBS NRCoreX64 qv_ui LABELS unit gui)
  qv_add_test(NAME core_update_signature_test SOURCES ${UPDATE_TEST_DIR}/update_signature_test.cpp
    LIBS NRCoreX64 LABELS peer)
  qv_add_test(NAME core_update_dialog_test
    SOURCES ${UPDATE_TEST_DIR}/update_dialog_test.cpp ${UPDATE_TEST_DIR}/core_fixture.cpp
    LIBS NRCoreX64 qv_ui OpenSSL::Crypto PkgConfig::LIBTORRENT LABELS gui)
  qv_add_test(NAME core_update_torrent_test SOURCES ${UPDATE_TEST_DIR}/update_torrent_test.cpp
    LIBS NRCoreX64 PkgConfig::LIBTORRENT LABELS peer)
endif()
