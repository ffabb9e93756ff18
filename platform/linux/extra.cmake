# The platform needs nothing beyond the C library, libutil and threads (in the top-level file).
