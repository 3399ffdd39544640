"""The code blocks of README.md, so that its examples are run as written."""
import re


def readme_block(readme_path: str, section: str, language: str) -> str:
    """The first ```language block under the heading `## section`."""
    with open(readme_path, encoding="utf-8") as readme:
        text = readme.read()
    heading = re.search(r"^## %s\n" % re.escape(section), text, re.M)
    if heading is None:
        raise LookupError("README has no section '%s'" % section)
    body = text[heading.end():]
    following = re.search(r"^## ", body, re.M)
    body = body[:following.start()] if following else body
    block = re.search(r"^```%s\n(.*?)^```" % re.escape(language), body, re.M | re.S)
    if block is None:
        raise LookupError("README section '%s' has no %s block" % (section, language))
    return block.group(1)
