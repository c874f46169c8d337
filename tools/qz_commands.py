"""What tools/header-cost.py and tools/compile-alone.py share: a compile
command of the build, taken apart for another use of the same options."""

import os


def stripped_arguments(args, directory, file, dropped_with_value, dropped):
    """The arguments of a compile command without its source (file, relative
    to directory or not), without the options in dropped_with_value and
    the value after each, and without the options in dropped."""
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg in dropped_with_value:
            skip = True
            continue
        if arg in dropped:
            continue
        if os.path.normpath(os.path.join(directory, arg)) == os.path.normpath(file):
            continue
        out.append(arg)
    return out
