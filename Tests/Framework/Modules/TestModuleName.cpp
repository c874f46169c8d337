// The module name of one test module library.
extern const char *const qzTestModuleName;
const char *const qzTestModuleName = QZ_TEST_MODULE_NAME;
