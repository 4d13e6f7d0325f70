"""trellon.write_report(..., html=FILE): the batch's self-contained page from Python's records."""

import re

import pytest

import trellon
from conftest import render_scenes


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    folder = tmp_path_factory.mktemp("pictures")
    render_scenes(folder, 4)
    return folder


def test_the_page_names_every_picture_once_and_shows_the_mean(folder, tmp_path):
    records = trellon.batch(folder, jobs=2)
    page = tmp_path / "page.html"
    mean = trellon.write_report(records, output=tmp_path, html=page, pictures=folder,
                                html_thumb=120)
    html = page.read_text()
    assert f'<span class="mean">{mean}</span>' in html
    for record in records:
        assert html.count(f'<span class="name">{record["name"]}</span>') == 1
    assert html.count('<img src="data:image/jpeg;base64,') == len(records)
    assert html.count(' width="120" height="90" alt="">') == len(records)
    assert all(v.startswith("data:") for v in re.findall(r'\b(?:src|href)="([^"]*)"', html))


def test_pictures_not_found_are_grey_boxes_and_a_page_not_written_raises(folder, tmp_path):
    records = trellon.batch(folder, jobs=1)
    page = tmp_path / "page.html"
    trellon.write_report(records, output=tmp_path, html=page, pictures=tmp_path)
    assert page.read_text().count('<div class="missing"') == len(records)

    (tmp_path / "file").write_text("in the way")
    with pytest.raises(OSError, match="cannot write .*file/page.html: Not a directory"):
        trellon.write_report(records, output=tmp_path, html=tmp_path / "file" / "page.html")
    with pytest.raises(ValueError, match="html_thumb must lie from 16 to 2048"):
        trellon.write_report(records, output=tmp_path, html=page, html_thumb=8)
