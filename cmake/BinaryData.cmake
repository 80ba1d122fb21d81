# Embedded resources. Each later unit appends its binary-data target to this list.
set(TOLVAKOR_BINARY_DATA_TARGETS)
