/* A plug-in module reduced to what the module catalogue looks at: a shared
 * library file with a compiled-in version. */
int qzTestModuleAnswer(void)
{
    return 42;
}
