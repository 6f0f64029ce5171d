# `cmake --graphviz=FILE`: the project's libraries and programs, without the layer probes.
set(GRAPHVIZ_IGNORE_TARGETS "^probe_" "^GTest::" "^/usr/")
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
