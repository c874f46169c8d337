/* A shared library that is no module: it exports neither entry point. */
int qz_no_module_here(void) { return 0; }
