/*
 * The template's captions of printed fields (REPORT_ALIASES). The profile
 * upgrade replaces a profile's captions with these rows; the template ships
 * none yet, and a file without a row leaves the profile's captions alone.
 */
