# The I/O list commands of the desktop programs: print, print preview and
# export (HTML or PDF), with the page painter of report/.
find_package(Qt6 REQUIRED COMPONENTS PrintSupport)
target_sources(krnshell PRIVATE
  io_list_dialog.cpp
  main_frame_io_list.cpp
)
target_link_libraries(krnshell PUBLIC krnprint Qt6::PrintSupport)
