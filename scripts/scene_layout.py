"""The layout of scene and template files: one object a line, its children on the lines below it,
so that a diff shows which objects changed and the scripts can rewrite the groups they own."""
import json
import pathlib


def node_lines(node, depth, last=True):
    """The lines of one object node at `depth` (its indent), with a comma after it unless last."""
    comma = "" if last else ","
    pad = " " * depth
    kids = node.get("children")
    head = json.dumps({k: v for k, v in node.items() if k != "children"}, separators=(", ", ": "))
    if not kids:
        return [pad + head + comma]
    lines = [pad + head[:-1] + (", " if len(head) > 2 else "") + '"children": [']
    for i, kid in enumerate(kids):
        lines += node_lines(kid, depth + 2, i == len(kids) - 1)
    return lines + [pad + " ]}" + comma]


def scene_text(objects):
    lines = []
    for i, node in enumerate(objects):
        lines += node_lines(node, 1, i == len(objects) - 1)
    return '{"objects": [\n' + "\n".join(lines) + "\n]}\n"


def template_text(root, parameters=None):
    head = '{"parameters": ' + json.dumps(parameters, separators=(", ", ": ")) + ',\n "object":\n' if parameters \
        else '{"object":\n'
    return head + "\n".join(node_lines(root, 1)) + "\n}\n"


TEMPLATES = pathlib.Path(__file__).resolve().parents[1] / "assets/templates"


def bind(node, values):
    """A template's object node with its parameter uses replaced, as the game binds them."""
    if isinstance(node, list):
        return [bind(v, values) for v in node]
    if not isinstance(node, dict):
        return node
    if "parameter" not in node:
        return {k: bind(v, values) for k, v in node.items()}
    value = values[node["parameter"]]
    if "of" in node:
        value = [value[i] for i in node["of"]]
    if "scale" not in node and "offset" not in node:
        return value
    scale, offset = node.get("scale", 1), node.get("offset", 0)
    lists = [x for x in (value, scale, offset) if isinstance(x, list)]
    at = lambda x, i: x[i] if isinstance(x, list) else x
    if not lists:
        return value * scale + offset
    return [at(value, i) * at(scale, i) + at(offset, i) for i in range(len(lists[0]))]


def placed(node):
    """A placed template's children as the game builds them: the template's own, then the node's."""
    doc = json.loads((TEMPLATES / (node["template"] + ".json")).read_text())
    values = dict(doc.get("parameters", {}), **node.get("parameters", {}))
    return bind(doc["object"], values).get("children", []) + node.get("children", [])
