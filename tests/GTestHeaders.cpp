// The test executables share the precompiled GoogleTest headers built with this file.
