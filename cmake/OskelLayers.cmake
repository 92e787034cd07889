# The library's layers, lowest first, and the folders of src/ that make up each one. This list is the
# only place that says which folder belongs where: the build makes one static library per layer
# (oskel_<layer>, linking the layer below it and so every lower one), and the layer check
# (cmake/CheckLayers.cmake, the CTest test "layers") fails on any #include "folder/..." in src/ that
# reaches a higher layer. Folders of one layer may include each other.
#
# A folder joins the build once it has a CMakeLists.txt; folders listed here that do not exist yet are
# where later work goes. A folder below another (io/message) is a folder of its own.
set(OSKEL_LAYERS core io system services configuration commandline xmlapi installer)

# The text and value types, the exceptions and the log itself, which call each other; base/ holds the
# small memory and process pieces every layer uses.
set(OSKEL_LAYER_core base text exc logging)
# Devices, binary and memory streams, buffered devices, the buffer pool, the gzip writer.
set(OSKEL_LAYER_io io)
# The POSIX platform: files and file systems, child processes, signals, threads, thread monitoring,
# workload counters and the performance events that files emit.
set(OSKEL_LAYER_system posix fs posixsignalsafelib synch monitoring workload perf)
# The runtime services: the log file back-end, build information, agent options and process context,
# the performance log's writer, typed messages and networking, crypto, host facts, the service manager,
# and the key=value, INI and XML readers those use.
set(OSKEL_LAYER_services
  logfile buildinfo options perflog io/message net crypto posixsysteminfolib servicemgrlib configparserlib
  xmlpp)
# The agent configuration file.
set(OSKEL_LAYER_configuration conffile)
# The command-line framework.
set(OSKEL_LAYER_commandline cliargslib)
# The XML data object, the installer's XML records and exception document, the installer API.
set(OSKEL_LAYER_xmlapi apigen api)
# The installer program.
set(OSKEL_LAYER_installer installer)
