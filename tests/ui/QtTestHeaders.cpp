// The window tests share the precompiled Qt headers built with this file.
