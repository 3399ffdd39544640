"""What the package raises and warns beyond Python's own exceptions."""


class LibraryError(RuntimeError):
    """The library returned 0 for a call that passed every check made
    before it: it could not allocate its working memory."""


class OddSizeWarning(UserWarning):
    """A YUV 4:2:0 frame of odd width or height: only its even part (the
    last column or row left out) is converted."""
