"""Writes a tiny streaming transducer that sherpa-onnx loads as an LSTM model (the type and sizes
come from the encoder's metadata): every fourth feature frame whose mean log-mel energy is above
-15 (any audible sound; silence is far below) says "hello", everything else is blank.

    /usr/bin/python3 make_tiny_transducer.py OUT_FOLDER   (needs Debian's python3-onnx)
"""
import sys
import numpy as np
import onnx
from onnx import helper, numpy_helper, TensorProto as T

out = sys.argv[1]
D, V, LAYERS, HID, CHUNK = 4, 3, 1, 4, 32

def meta(model, items):
    for k, v in items.items():
        model.metadata_props.append(onnx.StringStringEntryProto(key=k, value=str(v)))

def save(graph, path, items):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])
    model.ir_version = 7
    meta(model, items)
    onnx.checker.check_model(model)
    onnx.save(model, path)

# Encoder: every 4th frame of the chunk, the mean of its 80 features in every output dimension.
w = np.full((80, D), 1.0 / 80, dtype=np.float32)
enc = helper.make_graph(
    [helper.make_node("Slice", ["x", "s0", "s1", "ax", "st"], ["sub"]),
     helper.make_node("MatMul", ["sub", "w"], ["encoder_out"]),
     helper.make_node("Identity", ["h"], ["next_h"]),
     helper.make_node("Identity", ["c"], ["next_c"])],
    "encoder",
    [helper.make_tensor_value_info("x", T.FLOAT, ["N", CHUNK, 80]),
     helper.make_tensor_value_info("h", T.FLOAT, [LAYERS, "N", D]),
     helper.make_tensor_value_info("c", T.FLOAT, [LAYERS, "N", HID])],
    [helper.make_tensor_value_info("encoder_out", T.FLOAT, ["N", CHUNK // 4, D]),
     helper.make_tensor_value_info("next_h", T.FLOAT, [LAYERS, "N", D]),
     helper.make_tensor_value_info("next_c", T.FLOAT, [LAYERS, "N", HID])],
    [numpy_helper.from_array(w, "w"),
     numpy_helper.from_array(np.array([0], np.int64), "s0"),
     numpy_helper.from_array(np.array([CHUNK], np.int64), "s1"),
     numpy_helper.from_array(np.array([1], np.int64), "ax"),
     numpy_helper.from_array(np.array([4], np.int64), "st")])
save(enc, f"{out}/encoder.onnx", {"model_type": "lstm", "num_encoder_layers": LAYERS, "T": CHUNK,
                                  "decode_chunk_len": CHUNK, "rnn_hidden_size": HID, "d_model": D})

# Decoder: zeros whatever came before.
dec = helper.make_graph(
    [helper.make_node("Cast", ["y"], ["yf"], to=T.FLOAT),
     helper.make_node("ReduceSum", ["yf", "axes"], ["s"], keepdims=1),
     helper.make_node("Mul", ["s", "zero"], ["z"]),
     helper.make_node("Expand", ["z", "shape"], ["decoder_out"])],
    "decoder",
    [helper.make_tensor_value_info("y", T.INT64, ["N", 2])],
    [helper.make_tensor_value_info("decoder_out", T.FLOAT, ["N", D])],
    [numpy_helper.from_array(np.array(0, np.float32), "zero"),
     numpy_helper.from_array(np.array([1], np.int64), "axes"),
     numpy_helper.from_array(np.array([1, D], np.int64), "shape")])
save(dec, f"{out}/decoder.onnx", {"context_size": 2, "vocab_size": V})

# Joiner: "▁hello" scores 10 × (mean log-mel + 15), blank 0, "▁world" never.
wj = np.zeros((D, V), np.float32)
wj[:, 1] = 10.0 / D
bj = np.array([0.0, 150.0, -100.0], np.float32)
join = helper.make_graph(
    [helper.make_node("Add", ["encoder_out", "decoder_out"], ["sum"]),
     helper.make_node("MatMul", ["sum", "wj"], ["m"]),
     helper.make_node("Add", ["m", "bj"], ["logit"])],
    "joiner",
    [helper.make_tensor_value_info("encoder_out", T.FLOAT, ["N", D]),
     helper.make_tensor_value_info("decoder_out", T.FLOAT, ["N", D])],
    [helper.make_tensor_value_info("logit", T.FLOAT, ["N", V])],
    [numpy_helper.from_array(wj, "wj"), numpy_helper.from_array(bj, "bj")])
save(join, f"{out}/joiner.onnx", {"joiner_dim": D})

with open(f"{out}/tokens.txt", "w") as f:
    f.write("<blk> 0\n\u2581hello 1\n\u2581world 2\n")
