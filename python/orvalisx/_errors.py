"""orvalisx.Error: the Python form of the library's numbered run-time errors."""


class Error(RuntimeError):
    """A run-time error of the library: ``number`` (9, 6, 11, ...) and ``description``.

    A host function (a fit model, a function to search) may raise ``Error(number)``
    itself to report a run-time error, as C++ host code raises one.
    """

    __module__ = "orvalisx"  # where hosts find it (and pickle looks for it)

    def __init__(self, number, description=None):
        if description is None:
            from ._orvalisx import error_description

            description = error_description(number)
        super().__init__(number, description)
        self.number = number
        self.description = description

    def __str__(self):
        return f"error {self.number}: {self.description}"
