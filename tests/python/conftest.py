"""Shared fixtures of the Python tests: where the sources and the reference data are."""
import os
import pathlib

import pytest

SOURCE_DIR = pathlib.Path(os.environ.get("ORVALISX_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))


@pytest.fixture(scope="session")
def source_dir():
    return SOURCE_DIR


@pytest.fixture(scope="session")
def strd_dir():
    """The NIST StRD datasets (never copied into the repository); the test is skipped without them."""
    directory = pathlib.Path(os.environ.get("ORVALISX_STRD_DIR", SOURCE_DIR.parent / "shared" / "strd"))
    if not directory.is_dir():
        pytest.skip(f"no StRD datasets in {directory}")
    return directory
